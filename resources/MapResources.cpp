#include "resources/MapResources.h"

#include <QtCore/qglobal.h>

// Outside any namespace, as the resource initialiser's declaration needs.
static bool InitMapResourcesOnce()
{
    Q_INIT_RESOURCE(map);
    return true;
}

void InitMapResources()
{
    static const bool done = InitMapResourcesOnce();
    (void)done;
}
