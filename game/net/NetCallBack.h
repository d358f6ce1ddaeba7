// The interface of every object that receives network events.
#pragma once

#include "engine/core/Object.h"
#include "game/net/NetEvent.h"

class CNetGate;

extern const char* const CLASSID_CNetCallBack;

class CNetCallBack : public virtual CObject {
public:
    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // `source` is the gate that passes the event on, or null for events that
    // come straight from the network service (sockets, timers, lookups).
    // Returns 0, or NET_GATE_DELETED when the receiver has deleted the gate
    // that called it: the gate then touches nothing of itself any more.
    virtual int OnEvent(CNetGate* source, tagNetEvent* event) = 0;
};
