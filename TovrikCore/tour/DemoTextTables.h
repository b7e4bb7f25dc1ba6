#pragma once

#include <cstddef>

// The raw tables behind DemoText, as UTF-8 literals: kept apart so that the content can be read
// and reviewed language by language without the code around it.
namespace DemoTextTables {

struct PracticeRow
{
    const char *code;
    const char *text;
};

struct EntryRow
{
    const char *code;
    const char *corrected;
    const char *professional;
    const char *concise;
    const char *clearer;
    const char *email;
};

extern const PracticeRow practice[];
extern const std::size_t practiceCount;
extern const EntryRow entries[];
extern const std::size_t entryCount;

} // namespace DemoTextTables
