// scenario_game.cpp -- runs the whole game on the scripted host in a child process.
#include "kit.h"
#include "scripted.h"

namespace script {

Result RunScenario(const Timeline& timeline, const std::string& dir, Observer observer) {
    return RunProgram(
        timeline, dir, [] { return WinMain(nullptr, nullptr, (char*)"", 1); }, std::move(observer));
}

}  // namespace script
