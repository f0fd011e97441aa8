#include "res/quillora_res.h"
#include "ui/platform/window.h"

int main(int argc, char** argv) {
    winplat::RegisterResources(&quillora::ProgramResources());
    return AfxWinMain(argc, argv);
}
