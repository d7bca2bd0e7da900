# Precompiled headers. Nearly every file of ours includes Qt, QCoro's task
# templates or nlohmann::json, and parsing them is a large part of each file's
# compile; precompiled, they are parsed once per target (once for all the
# test programs), which shortens a clean build by about a fifth.
option(BRONTAVIA_PCH "Precompile the Qt, QCoro and JSON headers" ON)

set(BRONTAVIA_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer> <QUrl> <QNetworkAccessManager> <QNetworkReply>
  <QCoro/QCoroTask> <QCoro/QCoroTimer> <QCoro/QCoroNetworkReply>
  <nlohmann/json.hpp>
  <chrono> <functional> <memory> <optional> <string> <vector>)
set(BRONTAVIA_PCH_UI ${BRONTAVIA_PCH_CORE}
  <QApplication> <QColor> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter>
  <QPainterPath> <QPushButton> <QVBoxLayout> <QWidget>)
set(BRONTAVIA_PCH_TESTS ${BRONTAVIA_PCH_UI}
  <QSignalSpy> <QTemporaryDir> <QTest>)

# brontavia_precompile(target CORE|UI|TESTS)
function(brontavia_precompile target kind)
  if(BRONTAVIA_PCH)
    target_precompile_headers(${target} PRIVATE ${BRONTAVIA_PCH_${kind}})
  endif()
endfunction()

# The test programs are compiled alike, so they share one precompiled
# header: the first test asks for it and the others reuse it.
function(brontavia_precompile_test target)
  if(NOT BRONTAVIA_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY BRONTAVIA_TEST_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${BRONTAVIA_PCH_TESTS})
    set_property(GLOBAL PROPERTY BRONTAVIA_TEST_PCH_OWNER ${target})
  endif()
endfunction()
