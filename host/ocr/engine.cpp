#include "ocr/engine.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "json/reader.h"
#include "ocr/languages.h"

namespace tramelot::ocr {

namespace {

struct Engine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  std::string langs;
  std::string folder;
};

thread_local Engine engine;

// Once per process, before the first engine: Tesseract writes its remarks ("Estimating
// resolution as …") and Leptonica its warnings to the error stream, and the host writes no log.
// Tesseract as Debian builds it also runs each step of its recogniser on several OpenMP
// threads; with one recognition per core already, those threads only take turns with each
// other (as OMP_THREAD_LIMIT=1 would avoid, but that is read when the process starts).
void quiet_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI quiet;
    quiet.SetVariable("debug_file", "/dev/null");
    using SetLevels = void (*)(int);
    if (auto set =
            reinterpret_cast<SetLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) {
      set(0);
    }
  });
}

bool cancelled(void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); }

Box clamped(int left, int top, int right, int bottom, int width, int height) {
  left = std::clamp(left, 0, width);
  right = std::clamp(right, left, width);
  top = std::clamp(top, 0, height);
  bottom = std::clamp(bottom, top, height);
  return {left, top, right - left, bottom - top};
}

// Ready for `langs` from `folder`, made again when either changed.
Result<tesseract::TessBaseAPI*> engine_for(std::string_view langs) {
  auto codes = parse_languages(langs);
  if (!codes.ok()) return Failure{codes.error()};
  const std::string folder = tessdata_folder();
  if (auto missing = first_missing(codes.value(), folder); !missing.empty()) {
    return Failure{missing_message(missing)};
  }
  if (engine.api && engine.langs == langs && engine.folder == folder) return engine.api.get();
  engine = Engine{};
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  const std::string list(langs);
  if (api->Init(folder.c_str(), list.c_str(), tesseract::OEM_DEFAULT) != 0) {
    return Failure{"Riconoscimento non disponibile: il motore non si avvia con le lingue " + list};
  }
  api->SetPageSegMode(tesseract::PSM_AUTO);
  engine = Engine{std::move(api), list, folder};
  return engine.api.get();
}

PageText read_words(tesseract::ResultIterator& it, int width, int height) {
  using tesseract::RIL_BLOCK;
  using tesseract::RIL_TEXTLINE;
  using tesseract::RIL_WORD;
  PageText text;
  text.width = width;
  text.height = height;
  // Lines and blocks are counted as the iterator meets them, but numbered only once a word of
  // theirs is kept, so a picture block or an empty line takes no number.
  int seen_block = -1, seen_line = -1;
  int kept_block = -1, kept_line = -1;
  int block = -1;
  do {
    if (it.IsAtBeginningOf(RIL_BLOCK)) ++seen_block;
    if (it.IsAtBeginningOf(RIL_TEXTLINE)) ++seen_line;
    if (it.Empty(RIL_WORD)) continue;
    std::unique_ptr<char[]> utf8(it.GetUTF8Text(RIL_WORD));
    if (!utf8 || utf8[0] == 0 || !json::is_valid_utf8(utf8.get())) continue;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it.BoundingBox(RIL_WORD, &left, &top, &right, &bottom)) continue;
    if (seen_block != kept_block) {
      kept_block = seen_block;
      ++block;
    }
    if (seen_line != kept_line) {
      kept_line = seen_line;
      int l = 0, t = 0, r = 0, b = 0;
      it.BoundingBox(RIL_TEXTLINE, &l, &t, &r, &b);
      text.lines.push_back({clamped(l, t, r, b, width, height), block});
    }
    Word word;
    word.text = utf8.get();
    word.box = clamped(left, top, right, bottom, width, height);
    word.confidence = std::clamp(static_cast<int>(std::lround(it.Confidence(RIL_WORD))), 0, 100);
    word.line = static_cast<int>(text.lines.size()) - 1;
    word.block = block;
    text.words.push_back(std::move(word));
  } while (it.Next(RIL_WORD));
  return text;
}

Result<PageText> run(GreyPage page, std::string_view langs, const std::atomic<bool>& cancel) {
  if (cancel.load()) return Failure{std::string(kCancelled)};
  quiet_once();
  auto api = engine_for(langs);
  if (!api.ok()) return Failure{api.error()};
  // Making the engine takes a while the first time.
  if (cancel.load()) return Failure{std::string(kCancelled)};
  tesseract::TessBaseAPI& tess = *api.value();
  // The engine copies the pixels into its own image; ours go now.
  tess.SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
  std::vector<std::uint8_t>().swap(page.pixels);
  if (page.dpi > 0) tess.SetSourceResolution(page.dpi);

  tesseract::ETEXT_DESC monitor;
  monitor.cancel = cancelled;
  monitor.cancel_this = const_cast<std::atomic<bool>*>(&cancel);
  monitor.set_deadline_msecs(kDeadlineMs);
  const int status = tess.Recognize(&monitor);
  if (cancel.load()) {
    tess.Clear();
    return Failure{std::string(kCancelled)};
  }
  if (status != 0) {
    tess.Clear();
    if (monitor.deadline_exceeded())
      return Failure{"Riconoscimento interrotto: pagina troppo lenta"};
    return Failure{"Riconoscimento non riuscito"};
  }
  PageText text;
  text.width = page.width;
  text.height = page.height;
  std::unique_ptr<tesseract::ResultIterator> it(tess.GetIterator());
  if (it) text = read_words(*it, page.width, page.height);
  it.reset();
  // The page's image and results go; the engine and its models stay for the next page.
  tess.Clear();
  return text;
}

}  // namespace

Result<PageText> recognize(GreyPage page, std::string_view langs, const std::atomic<bool>& cancel) {
  try {
    return run(std::move(page), langs, cancel);
  } catch (const std::bad_alloc&) {
    release_engine();
    return Failure{"Riconoscimento non riuscito: memoria insufficiente"};
  } catch (const std::exception& e) {
    release_engine();
    return Failure{std::string("Riconoscimento non riuscito: ") + e.what()};
  } catch (...) {
    release_engine();
    return Failure{"Riconoscimento non riuscito"};
  }
}

void release_engine() { engine = Engine{}; }

}  // namespace tramelot::ocr
