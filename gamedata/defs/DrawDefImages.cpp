// The image side of the draw definitions: geometry from loaded images, and
// the image code's access to the table.
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"

// Takes grid and frame size from the image, then sets the image to the definition's start frame. A
// definition already in use gives null, and the image's frame then stays as it was.
tagDrawDef* UseDrawDef(tagDrawDef* def, CImage* image) {
    if (!def || !image)
        return nullptr;
    const int columns = image->GetColumns();
    const int rows = image->GetRows();
    // A missing column or row count counts as one: 8 columns and 0 rows make 8 frames.
    const std::int32_t frames = (columns > 0 ? columns : 1) * (rows > 0 ? rows : 1);
    if (!AttachDrawDefGeometry(def, frames, columns, rows, image->GetWidth(), image->GetHeight()))
        return nullptr;
    image->SetFrame(def->startCol, def->startRow);
    return def;
}

tagDrawDef* UseDrawDef(const char* name, CImage* image) {
    return UseDrawDef(FindDrawDef(name), image);
}

tagDrawDef* UseDrawDef(tagDrawDef* def) {
    if (!def)
        return nullptr;
    ConnectDrawDefServices();
    // The returned image is not kept; only the definition is handed back.
    delete LoadDrawDefImage(def);
    return def;
}

tagDrawDef* UseDrawDef(const char* name) {
    return UseDrawDef(FindDrawDef(name));
}

void ConnectDrawDefServices() {
    TGameDataServices services = GetGameDataServices();
    // This entry marks the services as connected. The cast picks one of the four overloads.
    if (services.useDrawDef == static_cast<tagDrawDef* (*)(tagDrawDef*, CImage*)>(&UseDrawDef))
        return;
    services.findDrawDef = &FindDrawDef;
    services.findDrawDefByImage = &FindDrawDefByImage;
    services.addDrawDef = &AddDrawDef;
    services.useDrawDef = static_cast<tagDrawDef* (*)(tagDrawDef*, CImage*)>(&UseDrawDef);
    SetGameDataServices(&services);
}
