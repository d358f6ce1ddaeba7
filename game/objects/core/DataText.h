// Texts of the string tables that hold printf-style directives ("Not enough
// %s", "%d minutes left for %s") are data, not code: they are filled here
// without handing them to printf. Each directive (%s, %d, %i, %u, with
// optional flags, width and precision, which are not applied) takes the next
// argument as text; "%%" is one '%'; a directive without an argument left, or
// one of another kind, stays as it stands.
#pragma once

#include <string>
#include <vector>

std::string FormatDataText(const char* format, const std::vector<std::string>& args);
