#pragma once

#include <QObject>

#include <memory>
#include <typeindex>
#include <unordered_map>

// Holds one instance of each controller type for the life of the process.
// Registering a type that is already registered keeps the first instance,
// discards the new one and returns the first.
class ControllerRegistry
{
public:
    static ControllerRegistry &instance();

    template <typename T>
    T *put(std::unique_ptr<T> controller)
    {
        const std::type_index type(typeid(T));
        if (auto it = m_controllers.find(type); it != m_controllers.end())
            return static_cast<T *>(it->second.get());
        T *raw = controller.get();
        m_controllers.emplace(type, std::move(controller));
        if constexpr (requires { raw->onInit(); })
            raw->onInit();
        return raw;
    }

    template <typename T>
    T *find() const
    {
        auto it = m_controllers.find(std::type_index(typeid(T)));
        return it == m_controllers.end() ? nullptr : static_cast<T *>(it->second.get());
    }

    // Drops every controller (the end of the process, or between tests).
    void clear() { m_controllers.clear(); }

private:
    std::unordered_map<std::type_index, std::unique_ptr<QObject>> m_controllers;
};
