#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QLabel;

namespace velquist {

// The About box: the icon, the version line the core gives it and a copyright line.
class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(const std::string& versionLine, QWidget* parent = nullptr);

    const QString& VersionText() const { return m_versionText; }

private:
    QString m_versionText;
    QLabel* m_versionLabel = nullptr;
};

} // namespace velquist
