#include "compat/mfc/ProgramMain.h"

#include "compat/mfc/App.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSessionManager>

namespace mfc {

int AfxRunProgram(int argc, char** argv) {
    QApplication application(argc, argv);
    // The program ends when its main window says so, not when a dialog that
    // stood alone for a moment closes.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, &application, [](QSessionManager& manager) {
            CWnd* main = AfxGetMainWnd();
            if (main != nullptr && main->GetWidget() != nullptr && main->SendMessage(WM_QUERYENDSESSION) == 0)
                manager.cancel();
        });
    // Idle time updates the states of the commands.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application.thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &application, [] {
            if (CWinApp* current = AfxGetApp())
                current->OnIdle(0);
        });
    if (!app->InitInstance()) {
        app->ExitInstance();
        return 1;
    }
    return app->Run();
}

void AfxPostQuitMessage(int code) {
    if (qApp != nullptr)
        QMetaObject::invokeMethod(
            qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void AfxPumpPendingMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace mfc
