// The compiled AI script container: the serialised rule set ('aid ') packed by
// the LZSS block packer behind its unpacked length (u32). The host of a network
// game compiles every kingdom's script into one and compares checksums with the
// clients; a container handed to a kingdom is loaded into its AI's rule set.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

class AiRuleSet;

// The block packer's method byte for compiled scripts.
constexpr BYTE kAiScriptPackMethod = 196;

// Compiles a script by name (as ParseScriptFile at top level) into a new
// container that the caller frees with FreeMemory. A null or empty name is a
// success that yields nothing. BUFFERTOOSMALL when the packed form does not fit
// into half the serialised size; ALLOCFAIL when a buffer cannot be had. On any
// failure the outputs are null and 0. Script errors throw as the compiler does.
TError CompileAiScript(const char* name, BYTE** container, DWORD* length);

// Unpacks a container and loads it into the rule set. Every length is checked:
// the container must hold its 4-byte length, unpack to exactly that many bytes
// and hold exactly one valid rule set; otherwise the rule set stays as it was
// and INVALIDFORMAT (or the unpacker's error) is returned.
TError LoadCompiledAiScript(AiRuleSet* ruleSet, const BYTE* container, DWORD length);
