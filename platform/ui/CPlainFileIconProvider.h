#pragma once
// Icons and type names for the toolkit's file and folder dialogs, from what the directory
// listing already knows (folder or not, the name's extension) and never from a file's content.
// The toolkit's own provider sniffs the content of every file of a folder shown, on the UI
// thread: a file whose read blocks (/proc/kmsg, a stalled card) froze the dialog and the
// window behind it as soon as its folder was typed.
//
// Threads: the dialogs call it on the UI thread (and the toolkit's gatherer thread may too);
// it keeps no state of its own, so any thread may.
#include <QFileIconProvider>

class CPlainFileIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};
