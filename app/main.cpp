/*
 * Registers the program's resources before AfxWinMain starts the application that uses them.
 */
#include "res/quillora_res.h"
#include "winplat/qt/window.h"

int main(int argc, char** argv) {
    winplat::RegisterResources(&quillora::ProgramResources());
    return AfxWinMain(argc, argv);
}
