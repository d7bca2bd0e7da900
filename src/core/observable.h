#pragma once

#include <utility>

// How every observable value of a controller is set: assign, then notify,
// and only when the value really changed. Returns whether it did.
//
//     void Vpncontroller::setTabIndex(int index)
//     {
//         assignAndNotify(m_tabIndex, index, this, &Vpncontroller::tabIndexChanged);
//     }
template <typename T, typename V, typename Owner>
bool assignAndNotify(T &field, V &&value, Owner *owner, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<V>(value);
    (owner->*changed)();
    return true;
}
