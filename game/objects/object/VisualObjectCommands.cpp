// The root game object's messages, unit programs and orders. These
// operations take their behaviour with the command handling, the program
// interpreter and the orders; until then no message is taken, no program is
// kept (a program handed over is not taken) and no order is made.
#include "game/objects/object/VisualObject.h"

std::uint32_t CWVisualObject::OnMessage(TCmdThread*) {
    return 0;
}

void CWVisualObject::SetProgram(TProgram*, std::uint16_t) {}

void CWVisualObject::PostProgram(TProgram*, std::uint16_t) {}

std::int32_t CWVisualObject::ExecuteStep() {
    return 0;
}

std::uint32_t CWVisualObject::RunProgram(std::uint16_t) {
    return 0;
}

void CWVisualObject::EndProgram() {}

const char* CWVisualObject::GetOrderMessage(std::uint16_t, TObjectHandle, std::uintptr_t) {
    return nullptr;
}

void CWVisualObject::UsePower(tagOrderDef*) {}

TProgram* CWVisualObject::MakeOrderProgram(std::uint32_t, TObjectHandle, std::uint16_t) {
    return nullptr;
}

void CWVisualObject::GiveOrder(std::uint32_t, TObjectHandle, std::uint16_t) {}
