#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace velquist {

// The About box: the icon, the version line of the running program and a copyright line.
class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    const QString& VersionText() const { return m_versionText; }

private:
    void OnInitDialog();

    QString m_versionText;
    QLabel* m_versionLabel = nullptr;
};

} // namespace velquist
