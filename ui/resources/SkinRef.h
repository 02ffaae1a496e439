#pragma once

// One counted reference to a shared skin object (image, font, background, range), dropped when
// the holder goes. Controls keep their looks in these, so that a look replaced or a control
// destroyed never leaks or double-releases what it held.

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleResources.h"

#include <utility>

namespace BrimbleUI {

// How each kind of shared object counts its references.
inline void AddSkinRef(IImage* image) {
    image->AddRef();
}
inline void DropSkinRef(IImage* image) {
    image->Release();
}
inline void AddSkinRef(IFont* font) {
    font->AddRef();
}
inline void DropSkinRef(IFont* font) {
    font->Release();
}
inline void AddSkinRef(IBackground* background) {
    background->Copy();
}
inline void DropSkinRef(IBackground* background) {
    background->Destroy();
}
inline void AddSkinRef(IRange* range) {
    range->Copy();
}
inline void DropSkinRef(IRange* range) {
    range->Destroy();
}

template <typename T> class SkinRef {
public:
    SkinRef() = default;
    // Takes over a reference the caller owns (what a loader returned); null is allowed.
    static SkinRef Adopt(T* object) { return SkinRef(object); }
    // Adds a reference of its own to an object someone else holds; null is allowed.
    static SkinRef Share(T* object) {
        if (object != nullptr) {
            AddSkinRef(object);
        }
        return SkinRef(object);
    }

    SkinRef(const SkinRef& other) : SkinRef(Share(other.m_object)) {}
    SkinRef(SkinRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    SkinRef& operator=(SkinRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~SkinRef() {
        if (m_object != nullptr) {
            DropSkinRef(m_object);
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Gives the reference to the caller (who must drop it) and holds nothing.
    T* Detach() { return std::exchange(m_object, nullptr); }

private:
    explicit SkinRef(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

} // namespace BrimbleUI
