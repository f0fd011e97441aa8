// Runs the tests inside a Qt application started as the program starts it,
// offscreen unless the environment names another platform, with the
// program's resources registered and the 3-D look its start switches on.
#include <gtest/gtest.h>

#include "res/quillora_res.h"
#include "winplat/qt/start.h"

int main(int argc, char** argv) {
    winplat::RegisterResources(&quillora::ProgramResources());
    const winplat::Toolkit toolkit({argv[0], winplat::Screen::OffscreenUnlessNamed, true});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
