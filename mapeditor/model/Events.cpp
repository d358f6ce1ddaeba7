/*
 * Builds an event from its kind number and packs the fields of those kinds that hold more than a
 * set of objects. Unpacking must read in the order of packing: the objects first, then the holder,
 * area or expression.
 */
#include "mapeditor/model/Events.h"

CEvent* CEvent::Create(int kind) {
    CEvent* event = nullptr;
    switch (kind) {
    case 1000:
        event = new CEObjExist();
        break;
    case 1001:
        event = new CEObjDestroyed();
        break;
    case 1002:
        event = new CEObjEnterHolder();
        break;
    case 1003:
        event = new CEObjLeaveHolder();
        break;
    case 1004:
        event = new CEObjInArea();
        break;
    case 1005:
        event = new CEPlayerDefeated();
        break;
    case 1006:
        event = new CEPlayerWin();
        break;
    case 1007:
        event = new CEObjExpression();
        break;
    default:
        // An unknown kind gives null, so the caller has to test the result before using it.
        return nullptr;
    }
    // Set only here, after construction, from the same number that chose the class.
    event->kindInfo = FindAEKindInfo(kind);
    return event;
}

void CEHolderEvent::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    holder.Pack(out);
}

void CEHolderEvent::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    holder.Unpack(in);
}

void CEObjInArea::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    area.Pack(out);
}

void CEObjInArea::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    area.Unpack(in);
}

void CEObjExpression::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    out.Text(expression);
}

void CEObjExpression::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    expression = in.Text();
}
