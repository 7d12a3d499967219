// main_sdl.cpp -- the program's entry: hands over to the game's WinMain.
#include "kit.h"

int main(int, char**) { return WinMain(nullptr, nullptr, const_cast<char*>(""), 1); }
