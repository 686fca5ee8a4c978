// make-format-pictures FOLDER [WIDTH HEIGHT]: writes one file of every kind
// the viewer reads besides GIF (EveryKindOfFile), the phone-style files of
// every orientation (EveryOrientedFile) and the phones' EXIF blocks alone
// into FOLDER, made from one picture of WIDTH x HEIGHT (default 37 x 23,
// small enough for fuzz seeds).
// make-format-pictures --photos FOLDER: the benchmark's photographs,
// photo12mp.jpg (4000 x 3000), photo1080.png and photo1080.webp (1920 x 1080).
// make-format-pictures --probes FOLDER: the files the loading bounds are
// measured on (scripts/format-bounds.sh), hostile and ordinary, one folder
// each; the largest are sparse.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_writer.h"
#include "probe_files.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok && !bytes.empty();
}

int Fail(const std::string& path) {
  std::fprintf(stderr, "make-format-pictures: cannot write %s\n", path.c_str());
  return 1;
}

// A probe in a folder of its own, named after it, so that the picker of
// that folder lists it alone.
bool WriteProbe(const std::string& folder, const std::string& name, const SparseFile& file) {
  const std::string dir = folder + "/" + name.substr(0, name.find('.'));
  mkdir(dir.c_str(), 0755);
  return WriteSparseFile(dir + "/" + name, file);
}

SparseFile Whole(const std::string& bytes) { return WithHoleAt(bytes, bytes.size(), 0); }

int WriteProbes(const std::string& folder) {
  const SourcePicture tiny = MakeSourcePicture(16, 16, 9);
  JpegKind grayProgressive;
  grayProgressive.progressive = true;
  grayProgressive.gray = true;
  const std::string holed = EncodeLargeJpeg(1024, 768, true, 85);
  const std::string photo = EncodeLargeJpeg(640, 480, false, 85);
  const struct {
    const char* name;
    SparseFile file;
  } probes[] = {
      // Hostile.
      {"scans16k.jpg", Whole(WriteManyScanJpeg(16000, 16000, 694))},
      {"scans8k.jpg", JpegBehindComments(WriteManyScanJpeg(8000, 8000, 694), 4u << 20)},
      {"tiny16k.jpg", Whole(WithJpegSize(EncodeJpeg(tiny, grayProgressive), 16000, 16000))},
      {"hole50g.jpg", WithHoleAt(holed, JpegScanOffset(holed, 2), uint64_t{50} << 30)},
      {"chunks40g.png", PngBehindChunks(EncodePng(tiny, PngKind{}), 20, 0x7FFFFFFF)},
      {"comments.jpg", JpegBehindComments(photo, 300u << 20)},
      {"lossless8700.webp", Whole(EncodeLargeWebp(8700, 8700, true))},
      // Ordinary.
      {"phone.jpg", Whole(EncodeLargeJpeg(4032, 3024, false, 90, 6))},
      {"progressive24mp.jpg", Whole(EncodeLargeJpeg(6000, 4000, true, 90))},
      {"baseline100mp.jpg", Whole(EncodeLargeJpeg(10000, 10000, false, 90))},
      {"png16k.png", Whole(EncodeLargePng(16384, 16384))},
      {"lossy8000.webp", Whole(EncodeLargeWebp(8000, 8000, false))},
  };
  for (const auto& probe : probes) {
    if (!WriteProbe(folder, probe.name, probe.file)) return Fail(folder + "/" + probe.name);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--photos") {
    const std::string folder = argv[2];
    const SourcePicture large = MakeSourcePicture(4000, 3000, 7);
    JpegKind jpeg;
    jpeg.quality = 90;
    if (!WriteFile(folder + "/photo12mp.jpg", EncodeJpeg(large, jpeg))) return Fail(folder + "/photo12mp.jpg");
    const SourcePicture hd = MakeSourcePicture(1920, 1080, 8);
    if (!WriteFile(folder + "/photo1080.png", EncodePng(hd, PngKind{}))) return Fail(folder + "/photo1080.png");
    if (!WriteFile(folder + "/photo1080.webp", EncodeWebp(hd, WebpKind{}))) return Fail(folder + "/photo1080.webp");
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--probes") return WriteProbes(argv[2]);
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make-format-pictures FOLDER [WIDTH HEIGHT] | --photos FOLDER | --probes FOLDER\n");
    return 2;
  }
  const uint32_t width = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[2])) : 37;
  const uint32_t height = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : 23;
  const SourcePicture picture = MakeSourcePicture(width, height, 1);
  std::vector<SampleFile> files = EveryKindOfFile(picture);
  for (SampleFile& file : EveryOrientedFile(picture)) files.push_back(std::move(file));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool big : {true, false}) {
      const std::string name = "exif-" + std::to_string(orientation) + (big ? "-mm" : "-ii") + ".tiff";
      files.push_back({name, MakeExifBlock(orientation, big).bytes, {}});
    }
  }
  for (const SampleFile& file : files) {
    const std::string path = std::string(argv[1]) + "/" + file.name;
    if (!WriteFile(path, file.bytes)) return Fail(path);
  }
  return 0;
}
