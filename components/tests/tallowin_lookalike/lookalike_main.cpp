// A program that carries tallowin.exe's version resource and does nothing else: another copy of
// Tallowin, as far as the notification set-up can tell, for its tests.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return 0;
}
