#pragma once
// The file side of a task kind Self derived from Base: saving writes
// Base's fields and then Self's own, loading reads them in the same order,
// both from Self's one description of its fields (static Self::Fields()),
// and the type id is Self::TypeId.
#include "tasks/TaskFields.h"

template <class Self, class Base>
class TDescribedTask : public Base {
public:
    void SaveToStream(TTaskWriter& stream) const override
    {
        Base::SaveToStream(stream);
        Self::Fields().Write(static_cast<const Self&>(*this), stream);
    }
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override
    {
        Base::LoadFromStream(stream, signature);
        Self::Fields().Read(static_cast<Self&>(*this), stream, signature);
    }
    std::int32_t TaskTypeId() const override { return Self::TypeId; }
};
