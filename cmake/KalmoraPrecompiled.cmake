# Precompiled headers shared by every target of the build.
#
# Most of a unit's compile time is spent reading the Qt and GoogleTest
# headers. Four small donor targets precompile the headers most files
# include, once each; every library, program, test program and helper of the
# build reuses the one that fits what it links:
#   kal_pch_core       Qt Core and the standard library
#   kal_pch_widgets    the same and Qt Widgets
#   kal_pch_tests      kal_pch_core's headers and GoogleTest
#   kal_pch_tests_gui  kal_pch_widgets's headers and GoogleTest
# GCC takes a precompiled header only where the macros it mentions are
# defined alike; Qt Test's headers test which Qt modules a target links, so
# they stay out. -Winvalid-pch warns of a unit that cannot use its header
# (it then reads the headers as usual: slower, never wrong).
#
# A target that sets PRECOMPILE_HEADERS, PRECOMPILE_HEADERS_REUSE_FROM or
# DISABLE_PRECOMPILE_HEADERS itself keeps its own choice. -DKAL_PCH=OFF
# builds without them (which shows a file that does not include what it
# uses).
option(KAL_PCH "Share precompiled headers between the targets" ON)
# The test programs also build as unity builds: KAL_UNITY_BATCH of their
# files at a time in one unit, so that what their files instantiate alike
# (GoogleTest's and Qt's templates) is compiled once per batch. A file that
# cannot share a unit with the others (a name of its own file scope that
# another file of the program also defines) sets SKIP_UNITY_BUILD_INCLUSION
# in KAL_UNITY_SKIP. The tests' own code is optimised at -O1: what they test
# is the libraries, built as the programs ship them.
option(KAL_UNITY "Build the test programs as unity builds" ON)
set(KAL_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one unity unit")
# Test files that define a file-scope name another file of their program
# defines too; each is compiled on its own.
set(KAL_UNITY_SKIP
  netware/filescore/tests/disk/CopyEngineTest.cpp
  netware/filescore/tests/disk/DeleteEngineTest.cpp
  console/files/erased/tests/disk/PurgeDirectoryTest.cpp
  console/files/trustees/tests/disk/TrusteeListExportTest.cpp
  console/files/trustees/tests/disk/TrusteesPageTest.cpp
  console/pages/nlm/tests/NlmPageTest.cpp
  console/performance/tests/LineChartTest.cpp
  shell/directory/tests/console/BrowserSettingsTest.cpp
  shell/directory/tests/console/NWObjectsTreeTest.cpp
  monitor/app/tests/klmon_durability/KlmonCounterIdsTest.cpp
  monitor/app/tests/klmon_durability/KlmonCredentialKeyTest.cpp
  monitor/app/tests/klmon_durability/KlmonEndingTest.cpp
  monitor/app/tests/trend_programs/ServerListFollowsTest.cpp
  trendcommon/tests/trends/TrendDataTest.cpp
  trendcommon/tests/trends/TrendQueryTest.cpp
  foundation/tests/JobServerTest.cpp
  foundation/tests/ListStorageTest.cpp
  foundation/tests/MessageLogTest.cpp
  foundation/tests/RestartableThreadTest.cpp
  foundation/tests/ServicesTest.cpp
  foundation/tests/protocol/KeyAgreementTest.cpp
  foundation/tests/protocol/PacketEncodingTest.cpp
  foundation/tests/protocol/PacketReadingTest.cpp
  foundation/tests/protocol/SessionCipherTest.cpp
  foundation/tests/protocol/SmartArrayTest.cpp
  foundation/tests/ssh/SshShellTest.cpp
  monitor/core/tests/MonitorThreadPoolTest.cpp
  monitor/core/tests/datalists/LinuxListsSshTest.cpp
  monitor/core/tests/datalists/ProvidersTest.cpp
  monitor/core/tests/monitoring/MonitorObjectsTest.cpp
  monitor/core/tests/protocol/KeyAgreementWireTest.cpp
  monitor/core/tests/protocol/LocalServerTest.cpp
  monitor/core/tests/protocol/ServerEventsTest.cpp
  monitor/core/tests/protocol/ServerHoldingsTest.cpp
  monitor/core/tests/trends/PgrQueryTest.cpp
  netware/tests/VolumesTests.cpp
  nwsim/tests/StateTests.cpp
  nwsim/tests/StatsGroupsTests.cpp
  nwsim/tests/SystemModuleTests.cpp
  nwsim/tests/TrafficTests.cpp
  nwsim/tests/TreeLoginTests.cpp
  platform/tests/ProcessTest.cpp
  reporter/model/tests/TrendAnalysisTest.cpp
  taskexec/forms/tests/endtoend/KltskEndToEndTest.cpp
  trendcommon/ui/tests/DateSelectionDialogTest.cpp
)
set(KAL_TEST_OPTIMIZE -O1)

set(KAL_PCH_CORE_HEADERS
  <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <set> <string> <thread> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QLocale> <QMap> <QObject> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QTemporaryDir> <QThread>
  <QTimer> <QVariant>)
set(KAL_PCH_WIDGETS_HEADERS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog>
  <QDialogButtonBox> <QGridLayout> <QHBoxLayout> <QHeaderView> <QImage>
  <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox>
  <QPainter> <QPushButton> <QRadioButton> <QTabWidget> <QToolBar>
  <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(KAL_PCH_TEST_HEADERS <gtest/gtest.h>)

# _kal_link_traits(<target>): the global property _KAL_TRAITS_<target> gets
# "qt", "widgets" and "gtest" for what the target links, directly or not.
function(_kal_link_traits target)
  get_property(known GLOBAL PROPERTY _KAL_TRAITS_${target} SET)
  if(known)
    return()
  endif()
  set(traits "")
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    if(target MATCHES "^Qt6?::Widgets$")
      list(APPEND traits qt widgets)
    elseif(target MATCHES "^Qt6?::")
      list(APPEND traits qt)
    elseif(target MATCHES "^GTest::")
      list(APPEND traits gtest)
    endif()
    set(libs "")
  else()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libs ${interface})
    endif()
  endif()
  set_property(GLOBAL PROPERTY _KAL_TRAITS_${target} "")
  foreach(lib ${libs})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "\\$<" OR NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      set(lib ${aliased})
    endif()
    _kal_link_traits(${lib})
    get_property(lib_traits GLOBAL PROPERTY _KAL_TRAITS_${lib})
    list(APPEND traits ${lib_traits})
  endforeach()
  list(REMOVE_DUPLICATES traits)
  set_property(GLOBAL PROPERTY _KAL_TRAITS_${target} "${traits}")
endfunction()

function(_kal_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _kal_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_kal_pch_donor name)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled headers of ${name}; no code of its own.\n")
  endif()
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Called once at the end of the top CMakeLists.txt, when every target exists.
function(kal_share_precompiled_headers)
  if(NOT KAL_PCH)
    return()
  endif()
  _kal_targets_below(${CMAKE_SOURCE_DIR} targets)
  # ccache serves units that use a precompiled header only with
  # -fpch-preprocess (and the sloppiness the launcher sets).
  set(pch_options -Winvalid-pch -fpch-preprocess)
  set(donors "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(own OR reused OR disabled)
      continue()
    endif()
    _kal_link_traits(${target})
    get_property(traits GLOBAL PROPERTY _KAL_TRAITS_${target})
    if(NOT "qt" IN_LIST traits)
      continue()
    endif()
    set(donor kal_pch_core)
    if("widgets" IN_LIST traits)
      set(donor kal_pch_widgets)
    endif()
    if("gtest" IN_LIST traits)
      string(REPLACE kal_pch_core kal_pch_tests donor ${donor})
      string(REPLACE kal_pch_widgets kal_pch_tests_gui donor ${donor})
    endif()
    if(NOT donor IN_LIST donors)
      list(APPEND donors ${donor})
      if(donor STREQUAL kal_pch_core)
        _kal_pch_donor(${donor} Qt6::Core)
        set(headers ${KAL_PCH_CORE_HEADERS})
      elseif(donor STREQUAL kal_pch_widgets)
        _kal_pch_donor(${donor} Qt6::Widgets)
        set(headers ${KAL_PCH_CORE_HEADERS} ${KAL_PCH_WIDGETS_HEADERS})
      elseif(donor STREQUAL kal_pch_tests)
        _kal_pch_donor(${donor} Qt6::Core GTest::gtest)
        set(headers ${KAL_PCH_CORE_HEADERS} ${KAL_PCH_TEST_HEADERS})
      else()
        _kal_pch_donor(${donor} Qt6::Widgets GTest::gtest)
        set(headers ${KAL_PCH_CORE_HEADERS} ${KAL_PCH_WIDGETS_HEADERS} ${KAL_PCH_TEST_HEADERS})
      endif()
      target_precompile_headers(${donor} PRIVATE ${headers})
      target_compile_options(${donor} PRIVATE ${pch_options})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    target_compile_options(${target} PRIVATE ${pch_options})
  endforeach()
endfunction()

# Called once at the end of the top CMakeLists.txt: the test programs (what
# links GoogleTest) as unity builds, their own code at KAL_TEST_OPTIMIZE.
function(kal_build_tests_cheaply)
  _kal_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    _kal_link_traits(${target})
    get_property(traits GLOBAL PROPERTY _KAL_TRAITS_${target})
    if(NOT "gtest" IN_LIST traits)
      continue()
    endif()
    # Release and RelWithDebInfo only: a Debug or sanitizer build keeps its own.
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release,RelWithDebInfo>:${KAL_TEST_OPTIMIZE}>)
    if(KAL_UNITY AND type STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAL_UNITY_BATCH})
      # A fixture of a file's anonymous namespace is a base of its tests;
      # GCC warns of that in every file a unit includes rather than compiles.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
  foreach(source ${KAL_UNITY_SKIP})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} TARGET_DIRECTORY ${targets}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
