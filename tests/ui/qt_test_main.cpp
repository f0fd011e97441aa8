// Runs the tests inside a Qt application on the offscreen platform, with the
// program's resources registered and the looks its start sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "res/quillora_res.h"
#include "winplat/qt/qt_private.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The looks the program's start gives: the layer's, then the 3-D one.
    QApplication::setStyle(winplat::createPlainStyle());
    // Test programs without the program's application object get one of the
    // layer's own, so that the look is switched on the same way.
    std::unique_ptr<CWinApp> standIn;
    if (!AfxGetApp()) standIn = std::make_unique<CWinApp>();
    AfxGetApp()->Enable3dControlsStatic();
    winplat::RegisterResources(&quillora::ProgramResources());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
