// The root of the layer's objects, apart from any window: TObject, the sender
// of every event; TComponent, a named non-visual part that a window owns (an
// HTTP client, for instance).
#pragma once

#include <functional>
#include <string>
#include <utility>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    explicit TComponent(std::wstring name = {}) : FName(std::move(name)) {}
    const std::wstring& Name() const { return FName; }

private:
    std::wstring FName;
};
