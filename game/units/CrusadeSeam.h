// What a crusader uses of the crusade anchor it follows: joining the
// anchor's crusade and leaving it. The crusade anchor answers it
// (CrusadeAnchor.h); the unit services install that answer when a game
// starts. Until then joining and leaving do nothing.
#pragma once

class CWUnit;
class CWVisualObject;

class CCrusadeServices {
public:
    virtual ~CCrusadeServices();
    // The crusader joins the crusade of the anchor.
    virtual void JoinCrusade(CWVisualObject& anchor, CWUnit& crusader);
    // The crusader leaves the crusade of the anchor (it dies).
    virtual void LeaveCrusade(CWVisualObject& anchor, CWUnit& crusader);
};

CCrusadeServices& GetCrusadeServices();
// Installs `services` (not owned); null puts the defaults back.
void SetCrusadeServices(CCrusadeServices* services);
