# Settings fixed when the client is built. There is no configuration file:
# these values are compiled in. The defaults point at the demo service on
# loopback, so a plain build runs against it.

set(BRONTAVIA_SERVICE_BASE_URL "http://127.0.0.1:8787/v1/" CACHE STRING
    "Base address of the service API; must end in /v1/")
set(BRONTAVIA_PUBLIC_IP_URL "http://127.0.0.1:8787/ip" CACHE STRING
    "Address of the public-IP lookup service")
set(BRONTAVIA_VPS_AGENT_TOKEN "5f0d8a36-0b7e-4c8e-9d7a-3f1c2b9e6a41" CACHE STRING
    "API token the VPS agents expect (a 36-character UUID)")

# Plain HTTP is accepted only for a loopback host (the demo service).
function(brontavia_check_url name value)
  if(NOT value MATCHES "^(https?)://([^/:]+|\\[[^]]+\\])(:[0-9]+)?(/.*)?$")
    message(FATAL_ERROR "${name} is not an http(s) address: '${value}'")
  endif()
  set(scheme "${CMAKE_MATCH_1}")
  set(host "${CMAKE_MATCH_2}")
  if(scheme STREQUAL "http" AND NOT host MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])$")
    message(FATAL_ERROR
      "${name} uses plain HTTP for host '${host}'. Only loopback hosts may use "
      "http://; every other service must be reached over https://.")
  endif()
endfunction()

brontavia_check_url(BRONTAVIA_SERVICE_BASE_URL "${BRONTAVIA_SERVICE_BASE_URL}")
brontavia_check_url(BRONTAVIA_PUBLIC_IP_URL "${BRONTAVIA_PUBLIC_IP_URL}")
if(NOT BRONTAVIA_SERVICE_BASE_URL MATCHES "/v1/$")
  message(FATAL_ERROR "BRONTAVIA_SERVICE_BASE_URL must end in /v1/ (got '${BRONTAVIA_SERVICE_BASE_URL}')")
endif()
string(LENGTH "${BRONTAVIA_VPS_AGENT_TOKEN}" _token_length)
if(NOT _token_length EQUAL 36 OR NOT BRONTAVIA_VPS_AGENT_TOKEN MATCHES "^[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+$")
  message(FATAL_ERROR "BRONTAVIA_VPS_AGENT_TOKEN must be a 36-character UUID")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings_values.h @ONLY)
