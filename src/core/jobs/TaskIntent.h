#pragma once

namespace quillon::core {

// Why an AI task runs: a quick first pass or the full reasoning.
enum class TaskIntent { quickPass, full };

} // namespace quillon::core
