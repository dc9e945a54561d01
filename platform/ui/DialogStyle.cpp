#include "platform/ui/DialogStyle.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

void ApplySkinDialogStyle(QWidget* dialog)
{
    // Latin letters and digits from the plain sans face, Hangul from the CJK face, as in the
    // main window.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK KR")});
    font.setPointSize(10);
    dialog->setFont(font);
    // The face and the trackbars by palette: a style sheet on a trackbar would drop its ticks.
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, QColor(0x10, 0x12, 0x14));
    pal.setColor(QPalette::WindowText, QColor(0xe8, 0xec, 0xf0));
    pal.setColor(QPalette::Text, QColor(0xe8, 0xec, 0xf0));
    pal.setColor(QPalette::Button, QColor(0x4a, 0x52, 0x5c));
    pal.setColor(QPalette::ButtonText, QColor(0xff, 0xff, 0xff));
    pal.setColor(QPalette::Base, QColor(0x20, 0x24, 0x28));
    pal.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xfd));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3a, 0x40, 0x48));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x5c, 0x64, 0x6e));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2c, 0x32, 0x38));
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    dialog->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #3a4048; border-radius: 4px; margin-top: 1.1em;"
        " padding: 0.6em 0.5em 0.4em 0.5em; font-weight: bold; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 0.7em; padding: 0 0.3em; color: #8fbaff; }"
        // Colours named here: under a style sheet a label takes the application's text colour
        // (black) rather than the dialog's palette.
        "QLabel { background: transparent; color: #e8ecf0; font-weight: normal; }"
        "QLabel:disabled { color: #5c646e; }"
        "QLabel[role=\"hint\"] { color: #aab2bc; }"
        "QLabel[role=\"value\"] { color: #ffffff; font-weight: bold; }"
        "QComboBox { background-color: #202428; color: #ffffff; border: 1px solid #4a525c;"
        " border-radius: 3px; padding: 0.15em 0.4em; min-width: 3.2em; font-weight: normal; }"
        "QComboBox:disabled { color: #5c646e; border-color: #2c3238; }"
        "QComboBox QAbstractItemView { background-color: #202428; color: #ffffff;"
        " selection-background-color: #1c4f8c; border: 1px solid #4a525c; }"
        "QCheckBox { background: transparent; color: #e8ecf0; font-weight: normal; spacing: 0.4em; }"
        "QCheckBox::indicator { width: 0.9em; height: 0.9em; border: 1px solid #7d8793;"
        " border-radius: 2px; background-color: #15181b; }"
        "QCheckBox::indicator:checked { background-color: #3d8bfd; border-color: #8fbaff; }"
        "QPushButton { background-color: #202428; color: #ffffff; border: 1px solid #4a525c;"
        " border-radius: 3px; padding: 0.3em 1.4em; font-weight: normal; }"
        "QPushButton:default { background-color: #1c4f8c; border-color: #3d8bfd; }"
        "QPushButton:hover { border-color: #8fbaff; }"
        "QPushButton:pressed { background-color: #163e6e; }"));
}
