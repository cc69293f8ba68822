// The stacks layer's answers to what the model asks of the stacks as a whole.
#pragma once

class QVStackService;

// The one service, installed in the dispatcher at engine open; it holds no state of its own.
QVStackService* QVStacksGetService();
