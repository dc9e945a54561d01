/*
 * Builds the path from the environment alone; the disk is not consulted, so the folder may not
 * exist.
 */
#include "platform/XdgFolder.h"

#include <cstdlib>

std::string XdgFolder(const char* variable, const char* homeRelative)
{
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/" + homeRelative;
    return std::string();
}
