// The lines the mission information dialog shows about a mission: its
// author, terrain set, size, players, map option, limit and the two map
// flags, each as "label: value" with texts of the resource bundle.
#pragma once

#include "campaigneditor/model/Campaign.h"

#include <vector>

// The lines in order; a size or map option without a name is left out, an
// unknown terrain set shows an empty value.
std::vector<CString> MissionInfoLines(const CMission& mission);

// The name of the terrain set whose folder is `folder` (exact comparison),
// empty when no loaded set has it.
CString TerrainSetName(const CString& folder);
