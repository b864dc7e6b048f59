#include <new>

#include "projects/listing.h"

namespace tramelot::projects {

namespace {

using simdjson::dom::element;

std::optional<ProjectFile> fields_of(element root) {
  simdjson::dom::object top;
  if (root.get_object().get(top) != simdjson::SUCCESS) return std::nullopt;
  // A repeated key counts with its last value, as when the file is read into a map.
  std::optional<element> format, project, documents, nodes;
  for (auto field : top) {
    if (field.key == "format")
      format = field.value;
    else if (field.key == "project")
      project = field.value;
    else if (field.key == "documents")
      documents = field.value;
    else if (field.key == "nodes")
      nodes = field.value;
  }
  if (!format || json::string_of(*format) != "tramelot") return std::nullopt;
  simdjson::dom::object fields;
  if (!project || project->get_object().get(fields) != simdjson::SUCCESS) return std::nullopt;
  std::optional<element> id, name, updated_at;
  for (auto field : fields) {
    if (field.key == "id")
      id = field.value;
    else if (field.key == "name")
      name = field.value;
    else if (field.key == "updatedAt")
      updated_at = field.value;
  }
  const auto id_text = id ? json::string_of(*id) : std::nullopt;
  if (!id_text) return std::nullopt;

  ProjectFile file;
  file.id = *id_text;
  if (const auto name_text = name ? json::string_of(*name) : std::nullopt) file.name = *name_text;
  file.updated_at = updated_at ? json::exact_int64(*updated_at).value_or(0) : 0;
  simdjson::dom::array list;
  if (documents && documents->get_array().get(list) == simdjson::SUCCESS) {
    file.doc_count = list.size();
  }
  if (nodes && nodes->get_array().get(list) == simdjson::SUCCESS) {
    file.node_count = list.size();
  }
  return file;
}

}  // namespace

std::optional<ProjectFile> read_project_file(simdjson::dom::parser& parser, std::string_view text) {
  // The parser would otherwise grow to exactly each larger file in turn, touching fresh memory
  // every time; growing by half again settles after a file or two.
  if (text.size() > parser.capacity() &&
      parser.allocate(text.size() + text.size() / 2) != simdjson::SUCCESS &&
      parser.allocate(text.size()) != simdjson::SUCCESS) {
    throw std::bad_alloc();
  }
  element document;
  const auto error = json::parse(parser, text).get(document);
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  if (error == simdjson::SUCCESS) return fields_of(document);
  // What simdjson refuses may still be a file the page reads: deep nesting, a number out of a
  // double's range, a lone surrogate. Invalid UTF-8 the page never gets (read_project refuses it).
  if (error == simdjson::UTF8_ERROR) return std::nullopt;
  return scan_project_file(text);
}

ProjectSummary summary_of(std::string_view slug, const ProjectFile& file) {
  ProjectSummary summary;
  summary.slug = slug;
  summary.id = file.id;
  summary.name = file.name ? *file.name : summary.slug;
  summary.updated_at = file.updated_at;
  summary.doc_count = file.doc_count;
  summary.node_count = file.node_count;
  return summary;
}

}  // namespace tramelot::projects
