#include "ProgramState.h"

#include "RecordKinds.h"

ProgramState::ProgramState(StoragePaths storagePaths, Settings programSettings)
    : paths(std::move(storagePaths))
    , settings(std::move(programSettings))
    , m_pages(RecordKinds().size())
{
}

PageState* ProgramState::Page(const QString& kind)
{
    const auto& kinds = RecordKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].name == kind)
            return &m_pages[i];
    }
    return nullptr;
}
