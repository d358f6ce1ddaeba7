/*
 * Answers the class queries of network event receivers, passing ids other than its own on to
 * CObject.
 */
#include "game/net/NetCallBack.h"

namespace {
const char kCNetCallBack[] = "CNetCallBack";
} // namespace

const char* const CLASSID_CNetCallBack = kCNetCallBack;

TClassID CNetCallBack::GetClassID() const {
    return CLASSID_CNetCallBack;
}

void* CNetCallBack::IsA(TClassID id) {
    return id == CLASSID_CNetCallBack ? this : CObject::IsA(id);
}
