// Lets pending promise chains (and Blob reads, which leave the microtask queue) run out.
export async function settle(rounds = 5) {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setImmediate(resolve));
}
