/*
 * Creates the one shared registry on the first call.
 */
#include "core/controller_registry.h"

ControllerRegistry &ControllerRegistry::instance()
{
    static ControllerRegistry registry;
    return registry;
}
