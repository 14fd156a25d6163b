// A call run on a thread of its own while the caller goes on (device discovery, reading a device's
// options): the caller polls for the result, and a call that never returns only keeps its own thread.
#pragma once

#include "core/shell/errors.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

template <class T> class xBackgroundCall
{
public:
    explicit xBackgroundCall(std::function<T()> call) : shared_(std::make_shared<Shared>())
    {
        std::thread([shared = shared_, call = std::move(call)] {
            std::optional<T> value;
            QString error;
            try {
                value = call();
            } catch (const xError &e) {
                error = e.message();
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->value = std::move(value);
            shared->error = error;
            shared->done = true;
        }).detach();
    }

    bool Ready() const
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->done;
    }
    // The call's result once Ready(); throws the call's xError.
    T Take()
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->done)
            throw xError(QStringLiteral("The answer is not there yet"));
        if (!shared_->value)
            throw xError(shared_->error);
        return std::move(*shared_->value);
    }

private:
    struct Shared
    {
        std::mutex mutex;
        std::optional<T> value;
        QString error;
        bool done = false;
    };
    std::shared_ptr<Shared> shared_;
};
