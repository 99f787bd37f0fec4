# The rich-text view and the small editable box (target ravenlog_qt).
target_sources(ravenlog_qt PRIVATE
  rich_text_view.h rich_text_view.cpp
  rich_text_box.h rich_text_box.cpp
  view_segments.h view_segments.cpp
  view_text.h view_text.cpp
)
