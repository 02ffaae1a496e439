#pragma once

#include "net/messages/TzkNetMsgBase.h"
#include "net/messages/TzkWireArchive.h"

#include <memory>

namespace TZK {
namespace NETWORK {

// Gives a concrete message class its cloning and runs its `Fields` list through the archives.
// `Base` is TzkNetMsgBase or another concrete message the class extends.
template <typename Derived, typename Base = TzkNetMsgBase> class TzkNetMsgT : public Base {
public:
    std::unique_ptr<TzkNetMsgBase> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    using Base::Base;

    void WriteBody(TzkWireWriter& writer) const override {
        Derived::Fields(static_cast<const Derived&>(*this), writer);
    }
    void ReadBody(TzkWireReader& reader) override {
        Derived::Fields(static_cast<Derived&>(*this), reader);
    }
    void SizeBody(TzkWireSizer& sizer) const override {
        Derived::Fields(static_cast<const Derived&>(*this), sizer);
    }
};

} // namespace NETWORK
} // namespace TZK
