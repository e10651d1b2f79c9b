#include "core/node.h"

#include "core/seams.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/port.h"

namespace morv {

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

Node::Node() : files(std::make_unique<FileTable>()), seams(std::make_unique<Seams>()) {}
Node::~Node() = default;

}  // namespace morv
