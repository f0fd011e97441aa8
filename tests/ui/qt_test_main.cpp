// Runs the tests inside a Qt application on the offscreen platform, with the
// program's resources registered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include "res/quillora_res.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    winplat::RegisterResources(&quillora::ProgramResources());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
