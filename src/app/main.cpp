#include "app/OldLoggingService.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillvoice"));
    QApplication::setOrganizationName(QStringLiteral("Quillvoice"));

    OldLoggingService& logger = OldLoggingService::shared();
    DatabaseManager::shared();
    LocalTranscriptionDatabase::shared();
    logger.log(QStringLiteral("Application started"), QStringLiteral("APP"), QStringLiteral("main()"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillvoice"));
    window.resize(1020, 640);
    window.setMinimumSize(1020, 640);
    window.setMaximumSize(1600, 1200);
    window.setCentralWidget(new QLabel(QStringLiteral("Quillvoice"), &window));
    window.show();

    return app.exec();
}
