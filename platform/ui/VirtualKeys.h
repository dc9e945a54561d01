#pragma once
// Translation between Qt key codes and virtual-key codes, and the key/button state query.
// UI thread only (reads the toolkit's input state).
#include "platform/ui/WinDefs.h"

// Virtual-key code of a Qt::Key; letters and digits map to their upper-case ASCII code;
// 0 when the key has no virtual-key code here.
int QtKeyToVk(int qtKey);
// Qt::Key of a virtual-key code (for tests that press keys by their code); 0 when unknown.
int VkToQtKey(int vk);
// Like the desktop call: high bit (0x8000 as a negative short) set while the mouse button
// (VK_LBUTTON, VK_RBUTTON) or modifier (VK_SHIFT, VK_CONTROL, VK_MENU) is held, else 0.
short GetKeyState(int vk);
