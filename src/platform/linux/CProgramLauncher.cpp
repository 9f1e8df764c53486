#include "CProgramLauncher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velquist {

bool CProgramLauncher::Start(const std::string& program, const std::string& workingFolder)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments({});
    if (!workingFolder.empty()) {
        process.setWorkingDirectory(QString::fromStdString(workingFolder));
    }
    return process.startDetached();
}

} // namespace velquist
