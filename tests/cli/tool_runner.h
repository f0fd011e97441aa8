// Runs quillora-odds as a user would and keeps what it wrote.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

namespace clitest {

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun RunTool(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(QUILLORA_ODDS), args);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    ToolRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace clitest
