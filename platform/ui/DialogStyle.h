#pragma once
// The look of the window's own dialogs (drive selection, camera settings, progress) and of every
// message box: the skin's colours
// (black face, white text, the list's blue for selections and the default button), one typeface
// for both languages, sizes in points so that the desktop's scale enlarges everything alike.
// UI thread only.
class QWidget;

// Sets the dialog's font and style sheet; its children inherit both.
void ApplySkinDialogStyle(QWidget* dialog);
