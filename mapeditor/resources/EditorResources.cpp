#include "mapeditor/resources/EditorResources.h"

#include "compat/mfc/App.h"
#include "compat/mfc/ResourceBundle.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// The map editor's program icon: a green map square with a grid and a flag.
QIcon MapEditorIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(2, 2, 28, 28, QColor(64, 128, 48));
    p.setPen(QColor(32, 80, 24));
    for (int i = 2; i <= 30; i += 7) {
        p.drawLine(i, 2, i, 30);
        p.drawLine(2, i, 30, i);
    }
    p.setPen(QPen(QColor(96, 64, 32), 2));
    p.drawLine(20, 8, 20, 24);
    p.fillRect(21, 8, 7, 5, QColor(200, 32, 32));
    return QIcon(pixmap);
}

// The campaign editor's program icon: a stack of three map sheets.
QIcon CampaignEditorIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor colours[] = {QColor(48, 96, 40), QColor(64, 128, 48), QColor(88, 160, 64)};
    for (int i = 0; i < 3; ++i) {
        p.fillRect(2 + i * 4, 2 + i * 4, 20, 20, colours[i]);
        p.setPen(Qt::black);
        p.drawRect(2 + i * 4, 2 + i * 4, 19, 19);
    }
    return QIcon(pixmap);
}

} // namespace

bool LoadEditorResources(const std::string& programFolder, std::string& error) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kEditorResourceFile;
    if (!mfc::AfxGetResourceBundle().Load(path, error))
        return false;
    mfc::RegisterIcon(128, MapEditorIcon());
    mfc::RegisterIcon(102, CampaignEditorIcon());
    return true;
}
