# `cmake --install` into a scratch root: the client, the tunnel helper under
# libexec, and the polkit action naming that same helper.
set(root "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${root}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(path "${CLIENT}" "${HELPER}" "${POLICY_DIR}/org.brontavia.vpn.tunnel.policy")
  if(NOT EXISTS "${root}${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${root}${POLICY_DIR}/org.brontavia.vpn.tunnel.policy" policy)
foreach(expected "<action id=\"org.brontavia.vpn.tunnel\">" "<allow_any>auth_admin</allow_any>" "<allow_inactive>no</allow_inactive>"
                 "<allow_active>yes</allow_active>"
                 "<annotate key=\"org.freedesktop.policykit.exec.path\">${HELPER}</annotate>" "Brontavia VPN")
  string(FIND "${policy}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the polkit action lacks: ${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${root}")
