# The links the libraries may have: each library, then the project's libraries and the outside
# ones it may link directly. Any other link, and any library not named here, fails the check.
set(RAVENLOG_ALLOWED_LINKS
  "ravenlog_common:"
  "ravenlog_core: ravenlog_common"
  "ravenlog_settings: ravenlog_core"
  "ravenlog_rtf: ravenlog_common"
  "ravenlog_search: ravenlog_rtf PkgConfig::RE2"
  "ravenlog_load: ravenlog_core ravenlog_rtf"
  "ravenlog_qt: ravenlog_core ravenlog_settings ravenlog_rtf ravenlog_search ravenlog_load Qt6::Widgets"
  "ravenlog_tool_main: ravenlog_common"
  "ravenlog_tool_support: ravenlog_core ravenlog_settings ravenlog_tool_main"
)
