# `cmake --install` into a scratch root: the client, the tunnel service under
# libexec with its systemd units (the service naming that same program), and
# the polkit action, which lets pkexec run no program of ours.
set(root "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${root}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(path "${CLIENT}" "${HELPER}" "${POLICY_DIR}/org.brontavia.vpn.tunnel.policy"
             "${UNITS_DIR}/brontavia-tunnel.socket" "${UNITS_DIR}/brontavia-tunnel.service")
  if(NOT EXISTS "${root}${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${root}${POLICY_DIR}/org.brontavia.vpn.tunnel.policy" policy)
foreach(expected "<action id=\"org.brontavia.vpn.tunnel\">" "<action id=\"org.brontavia.vpn.outside\">" "<allow_any>auth_admin</allow_any>" "<allow_inactive>no</allow_inactive>"
                 "<allow_active>yes</allow_active>" "Brontavia VPN")
  string(FIND "${policy}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the polkit action lacks: ${expected}")
  endif()
endforeach()
string(FIND "${policy}" "policykit.exec.path" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the polkit action lets pkexec run a program")
endif()
file(READ "${root}${UNITS_DIR}/brontavia-tunnel.service" unit)
string(FIND "${unit}" "ExecStart=${HELPER} serve" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the service's unit does not start ${HELPER} serve")
endif()
file(REMOVE_RECURSE "${root}")
